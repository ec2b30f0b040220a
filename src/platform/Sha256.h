#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_md_ctx_st;

// SHA-256 by OpenSSL's libcrypto, which uses the processor's SHA instructions where it has
// them: several times faster than Qt's own, for the files a save record must tell apart and the
// thumbnails' names. libcrypto is loaded
// on first use, as libcurl is (which loads it too). Not copyable; one thread at a time.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void AddData(QByteArrayView AData);
    // The 32 bytes of the hash; the object is spent after it.
    QByteArray Result();

private:
    struct FreeContext
    {
        void operator()(evp_md_ctx_st *AContext) const;
    };
    std::unique_ptr<evp_md_ctx_st, FreeContext> FContext;
};
