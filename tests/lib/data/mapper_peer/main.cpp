// The second process of the mapper tests: opens the blocks named on its command line, acts,
// and prints the published window id and the data value as it then sees them.
//   mapper_peer MAIN_MAP PLUGIN_MAP read
//   mapper_peer MAIN_MAP PLUGIN_MAP write VALUE     stores VALUE
//   mapper_peer MAIN_MAP PLUGIN_MAP notify VALUE    stores VALUE and wakes the window
//   mapper_peer MAIN_MAP PLUGIN_MAP crash VALUE     creates the blocks, publishes VALUE and
//                                                   ends without closing them

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/yMapper.h"

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QString mainMap = QString::fromLocal8Bit(argv[1]);
    const QString plugInMap = QString::fromLocal8Bit(argv[2]);
    const char *command = argv[3];
    const auto value = std::uint32_t(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 0);

    if (std::strcmp(command, "crash") == 0) {
        // Never freed: the process ends as if it had crashed, holding the blocks.
        auto *mapper = new TyaMapperHandler(true, mainMap, plugInMap);
        mapper->SetMainInstance(value);
        std::fflush(stdout);
        std::_Exit(0);
    }

    TyaMapperHandler mapper(false, mainMap, plugInMap);
    if (std::strcmp(command, "write") == 0)
        mapper.SetData(value, false);
    else if (std::strcmp(command, "notify") == 0)
        mapper.SetData(value, true);
    else if (std::strcmp(command, "read") != 0)
        return 2;
    std::printf("%u %u\n", mapper.GetMainInstance(), mapper.GetData());
    return 0;
}
