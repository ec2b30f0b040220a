#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <string>

#include "support/TestHttpServer.h"

// A small scripted web site on a TestHttpServer: each path has a reply, and every request is
// counted per method and path, so tests can prove how often something was fetched.
class TestSite
{
public:
    struct Reply {
        std::string ContentType = "text/html";
        std::string Body;
        int HeadStatus = 0;       // a HEAD answer other than the GET's (405, 404, ...)
        std::string Location;     // a redirect
        int StallMs = 0;          // wait this long after the first bytes of the body
        int FailFirst = 0;        // answer this many requests with 500 before the real reply
    };

    TestSite();

    void Add(const std::string &APath, Reply AReply);
    void AddPage(const std::string &APath, const std::string &AHtml);
    QString Url(const std::string &APath) const;
    int Count(const std::string &AMethod, const std::string &APath) const;
    int Total(const std::string &AMethod) const;
    TestHttpServer &Server();

private:
    void Handle(const httplib::Request &ARequest, httplib::Response &AResponse);

    TestHttpServer FServer;
    mutable std::mutex FLock;
    std::map<std::string, Reply> FReplies;
    std::map<std::string, int> FCounts; // "METHOD path"
};
