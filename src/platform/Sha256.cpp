#include "platform/Sha256.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef TROVEX_CRYPTO_LIBRARY
#error "TROVEX_CRYPTO_LIBRARY names the libcrypto shared library to load (its soname)"
#endif

// Every function of libcrypto the program calls.
#define TROVEX_CRYPTO_FUNCTIONS(X) \
    X(EVP_MD_CTX_new)              \
    X(EVP_MD_CTX_free)             \
    X(EVP_sha256)                  \
    X(EVP_DigestInit_ex)           \
    X(EVP_DigestUpdate)            \
    X(EVP_DigestFinal_ex)

namespace {

struct CryptoFunctions {
#define TROVEX_CRYPTO_FIELD(Name) decltype(&::Name) Name = nullptr;
    TROVEX_CRYPTO_FUNCTIONS(TROVEX_CRYPTO_FIELD)
#undef TROVEX_CRYPTO_FIELD
};

// libcurl needs the same library: without it nothing could have been fetched either.
[[noreturn]] void LoadFailed()
{
    std::fprintf(stderr, "cannot load libcrypto: %s\n", dlerror());
    std::_Exit(127);
}

const CryptoFunctions &Crypto()
{
    static CryptoFunctions functions;
    static std::once_flag once;
    std::call_once(once, [] {
        void *library = dlopen(TROVEX_CRYPTO_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            LoadFailed();
#define TROVEX_CRYPTO_LOAD(Name)                                                 \
    functions.Name = reinterpret_cast<decltype(&::Name)>(dlsym(library, #Name)); \
    if (!functions.Name)                                                         \
        LoadFailed();
        TROVEX_CRYPTO_FUNCTIONS(TROVEX_CRYPTO_LOAD)
#undef TROVEX_CRYPTO_LOAD
    });
    return functions;
}

}

void Sha256::FreeContext::operator()(evp_md_ctx_st *AContext) const
{
    Crypto().EVP_MD_CTX_free(AContext);
}

Sha256::Sha256()
    : FContext(Crypto().EVP_MD_CTX_new())
{
    if (!FContext || !Crypto().EVP_DigestInit_ex(FContext.get(), Crypto().EVP_sha256(), nullptr))
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::AddData(QByteArrayView AData)
{
    Crypto().EVP_DigestUpdate(FContext.get(), AData.data(), size_t(AData.size()));
}

QByteArray Sha256::Result()
{
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    Crypto().EVP_DigestFinal_ex(FContext.get(), reinterpret_cast<unsigned char *>(result.data()), &size);
    result.truncate(int(size));
    return result;
}
