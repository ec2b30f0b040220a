#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

// The key under which two URLs name the same file: the scheme and the host compared without
// regard to case, everything else exactly, since paths, queries and user names are case
// sensitive on most servers ("A.jpg" and "a.jpg" are two files). Equal keys, same URL. The
// text is not trimmed or decoded. A URL without "://" is read as starting with its host.
QString UrlIdentityKey(const QString &AUrl);

// A URL's identity key with its hash, made once: a crawled link is looked up in several sets,
// and hashing its text was most of each lookup. The hash is Qt's seeded one, so no page can
// choose links that collide.
class TUrlKey
{
public:
    // The key of AUrl as UrlIdentityKey makes it.
    explicit TUrlKey(const QString &AUrl);

    bool operator==(const TUrlKey &AOther) const;
    friend size_t qHash(const TUrlKey &AKey, size_t ASeed) noexcept;

private:
    QString FText;
    size_t FHash;
};

// The parts of AUrl whose case UrlIdentityKey ignores: the scheme is [0, SchemeEnd), the host
// [HostBegin, HostEnd); for a key written elsewhere than in a QString.
struct UrlCaseBlindParts {
    qsizetype SchemeEnd = 0;
    qsizetype HostBegin = 0;
    qsizetype HostEnd = 0;
};
UrlCaseBlindParts GetUrlCaseBlindParts(QStringView AUrl);
// The same for a link as a page writes it: a relative link ("a.jpg", "img/A.jpg") has neither
// scheme nor host, so all of it keeps its case; a network-path one ("//Host/a") has a host.
UrlCaseBlindParts GetLinkCaseBlindParts(QStringView ALink);
