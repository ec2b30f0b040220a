#include "platform/DetachedProgram.h"

#include <QFile>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

bool StartDetachedProgram(const QString &AProgram, const QStringList &AArguments)
{
    // Everything the child needs is made before fork: only async-signal-safe calls follow.
    std::vector<QByteArray> texts{QFile::encodeName(AProgram)};
    for (const QString &argument : AArguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        // The second fork leaves the program to init, so nobody has to wait for it.
        if (fork() != 0)
            _exit(0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            close(null);
        execv(argv[0], argv.data());
        // The exec failed: the parent hears it through the pipe, which exec would have closed.
        const char failed = 1;
        [[maybe_unused]] const ssize_t told = write(ready[1], &failed, 1);
        _exit(127);
    }
    close(ready[1]);
    bool started = child > 0;
    if (started) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        char failed = 0;
        ssize_t got = 0;
        do {
            got = read(ready[0], &failed, 1);
        } while (got < 0 && errno == EINTR);
        started = got == 0;
    }
    close(ready[0]);
    return started;
}
