#pragma once

class TyaDownloadClient;

// The running downloads whose progress the main thread reads from their workers' byte counts a
// few times a second (TyaDownloadClient::ReadProgress), instead of hearing of every write: a
// run of thousands of small files would wake it for each. Main thread only.
namespace ProgressPoll {

// From now on, until it is forgotten; once is enough however often it is called.
void Watch(TyaDownloadClient *AClient);
void Forget(TyaDownloadClient *AClient);

}
