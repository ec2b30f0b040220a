/*
 * One process-wide RequestOptions, a function-local static built on first use; SetRequestOptions
 * replaces it whole.
 */
#include "platform/RequestOptions.h"

namespace {

RequestOptions &Options()
{
    static RequestOptions options;
    return options;
}

}

void SetRequestOptions(const RequestOptions &AOptions)
{
    Options() = AOptions;
}

const RequestOptions &GetRequestOptions()
{
    return Options();
}
