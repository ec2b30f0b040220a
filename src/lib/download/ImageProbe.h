#pragma once

#include <QString>

#include "download/ImageSize.h"

class HttpClient;

// The pixel size of the image at AUrl, read with AHttp from its first 64 KB: asked for as a
// range; a server that ignores the range sends the whole file, and one that refuses it (416) is
// asked for the whole file, which is then read only until its header shows the size, and the
// transfer is stopped there. The range is cleared afterwards, so
// AHttp's next request asks for the whole file again. Throws NetError as AHttp does.
TyaImageSize ProbeImageSize(HttpClient &AHttp, const QString &AUrl);
