#include "FuzzInput.h"
#include "download/ImageSize.h"

// An image's size from its first bytes. Input: the bytes, read whole and then cut at every
// length, as a transfer hands them over; each read stays inside its bytes (AddressSanitizer
// in a campaign) and a known size has two sides.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const QByteArrayView bytes = FuzzBytes(AData, ASize);
    for (qsizetype length = bytes.size(); length >= 0; --length) {
        const QByteArray prefix = bytes.first(length).toByteArray();
        const TyaImageSize size = ReadImageSize(QByteArrayView(prefix.constData(), prefix.size()));
        if (size.Outcome == TyaImageSize::TOutcome::Known)
            FuzzCheck(size.Width > 0 && size.Height > 0, "a known size has two sides");
        else
            FuzzCheck(size.Pixels() == 0, "an unknown size has no pixels");
    }
    return 0;
}
