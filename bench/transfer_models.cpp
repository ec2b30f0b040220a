// Two ways to drive the transfers of many small files, measured on the same list without the
// engine around them: one network thread running every transfer through libcurl's multi
// interface ("multi"), or workers that stay alive, each with its own easy handle, taking the
// next address off the shared list ("workers"). Either way a file is written into a part file
// in the folder and renamed to its name, as the engine does, and each file's end is handed to
// the main thread through one queue, which counts it. What is left between this floor and
// trovex-cli on the same list is the engine's own work per file.
// Usage: transfer_models multi|workers LIST FOLDER [CONNECTIONS]

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The ends of files, handed to the main thread.
class EndQueue
{
public:
    void Push(bool AOk)
    {
        {
            std::lock_guard lock(FLock);
            FEnds.push_back(AOk);
        }
        FWake.notify_one();
    }

    // Takes ends until ACount have come; the number that failed.
    int WaitFor(std::size_t ACount)
    {
        int failed = 0;
        for (std::size_t taken = 0; taken < ACount;) {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return !FEnds.empty(); });
            for (const bool ok : FEnds)
                failed += ok ? 0 : 1;
            taken += FEnds.size();
            FEnds.clear();
        }
        return failed;
    }

private:
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<bool> FEnds;
};

// One file's transfer: the part file it is written into and the name it is renamed to.
struct Transfer {
    std::string Folder;
    std::string Name;
    int File = -1;

    std::string PartName() const { return Folder + "/." + Name + ".part"; }

    void Begin(const std::string &AFolder, const std::string &AUrl)
    {
        Folder = AFolder;
        Name = AUrl.substr(AUrl.rfind('/') + 1);
        File = open(PartName().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }

    bool End(bool AOk)
    {
        const bool written = File >= 0 && close(File) == 0;
        File = -1;
        if (AOk && written)
            return std::rename(PartName().c_str(), (Folder + "/" + Name).c_str()) == 0;
        unlink(PartName().c_str());
        return false;
    }

    static size_t Write(char *AData, size_t ASize, size_t ACount, void *ATransfer)
    {
        const auto *self = static_cast<Transfer *>(ATransfer);
        const size_t bytes = ASize * ACount;
        return write(self->File, AData, bytes) == ssize_t(bytes) ? bytes : 0;
    }
};

void Prepare(CURL *AHandle, const std::string &AUrl, Transfer *ATransfer)
{
    curl_easy_setopt(AHandle, CURLOPT_URL, AUrl.c_str());
    curl_easy_setopt(AHandle, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(AHandle, CURLOPT_WRITEDATA, ATransfer);
    curl_easy_setopt(AHandle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(AHandle, CURLOPT_NOSIGNAL, 1L);
}

void RunWorkers(const std::vector<std::string> &AUrls, const std::string &AFolder, int AConnections, EndQueue &AEnds)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < AConnections; ++i) {
        workers.emplace_back([&] {
            CURL *handle = curl_easy_init();
            Transfer transfer;
            for (std::size_t at = next++; at < AUrls.size(); at = next++) {
                transfer.Begin(AFolder, AUrls[at]);
                Prepare(handle, AUrls[at], &transfer);
                AEnds.Push(transfer.End(curl_easy_perform(handle) == CURLE_OK));
            }
            curl_easy_cleanup(handle);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}

void RunMulti(const std::vector<std::string> &AUrls, const std::string &AFolder, int AConnections, EndQueue &AEnds)
{
    CURLM *multi = curl_multi_init();
    // One slot per connection: its easy handle (kept, so is its connection) and its transfer.
    std::vector<CURL *> handles;
    std::vector<Transfer> transfers(static_cast<std::size_t>(AConnections));
    std::vector<std::size_t> idle;
    for (int i = 0; i < AConnections; ++i) {
        handles.push_back(curl_easy_init());
        idle.push_back(std::size_t(i));
    }
    std::size_t next = 0;
    int running = 0;
    const auto startIdle = [&] {
        for (; !idle.empty() && next < AUrls.size(); ++next) {
            const std::size_t slot = idle.back();
            idle.pop_back();
            transfers[slot].Begin(AFolder, AUrls[next]);
            Prepare(handles[slot], AUrls[next], &transfers[slot]);
            curl_easy_setopt(handles[slot], CURLOPT_PRIVATE, reinterpret_cast<void *>(slot));
            curl_multi_add_handle(multi, handles[slot]);
        }
    };
    startIdle();
    do {
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            void *slot = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, message->easy_handle);
            AEnds.Push(transfers[reinterpret_cast<std::size_t>(slot)].End(result == CURLE_OK));
            idle.push_back(reinterpret_cast<std::size_t>(slot));
        }
        startIdle();
        if (idle.size() < handles.size())
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    } while (idle.size() < handles.size());
    for (CURL *handle : handles)
        curl_easy_cleanup(handle);
    curl_multi_cleanup(multi);
}

}

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s multi|workers LIST FOLDER [CONNECTIONS]\n", argv[0]);
        return 2;
    }
    const std::string model = argv[1];
    const int connections = argc > 4 ? std::max(1, std::atoi(argv[4])) : 10;
    std::vector<std::string> urls;
    std::ifstream list(argv[2]);
    for (std::string line; std::getline(list, line);) {
        if (!line.empty())
            urls.push_back(line);
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    EndQueue ends;
    std::thread network([&] {
        if (model == "multi")
            RunMulti(urls, argv[3], connections, ends);
        else
            RunWorkers(urls, argv[3], connections, ends);
    });
    const int failed = ends.WaitFor(urls.size());
    network.join();
    curl_global_cleanup();
    return failed == 0 ? 0 : 1;
}
