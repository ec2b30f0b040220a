#include "platform/Sha256.h"

#include <openssl/evp.h>

#include "platform/LoadedLibrary.h"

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
    TROVEX_CRYPTO_FUNCTIONS(TROVEX_LOADED_FIELD)

    void Load()
    {
        LoadLibraryFunctions(TROVEX_CRYPTO_LIBRARY, {TROVEX_CRYPTO_FUNCTIONS(TROVEX_LOADED_ENTRY)});
    }
};

const CryptoFunctions &Crypto()
{
    return LoadedFunctions<CryptoFunctions>();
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
