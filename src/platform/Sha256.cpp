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
    X(EVP_MD_fetch)                \
    X(EVP_DigestInit_ex)           \
    X(EVP_DigestUpdate)            \
    X(EVP_DigestFinal_ex)

namespace {

struct CryptoFunctions {
    TROVEX_CRYPTO_FUNCTIONS(TROVEX_LOADED_FIELD)
    // Looked up once: EVP_sha256() would be looked up again in the provider's tables by every
    // hash begun, which costs more than hashing a small file. Kept for the process's life.
    EVP_MD *Sha256Digest = nullptr;

    void Load()
    {
        LoadLibraryFunctions(TROVEX_CRYPTO_LIBRARY, {TROVEX_CRYPTO_FUNCTIONS(TROVEX_LOADED_ENTRY)});
        Sha256Digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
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
    const EVP_MD *digest = Crypto().Sha256Digest;
    if (!FContext || !digest || !Crypto().EVP_DigestInit_ex(FContext.get(), digest, nullptr))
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
