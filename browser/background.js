// The extension's background: Chromium runs it as a service worker, Firefox as a background
// script (after collect.js, which the manifest lists there).
if (typeof importScripts === "function")
    importScripts("collect.js");

const api = globalThis.browser ?? chrome;
const hostName = "example.trovex.browser";
// The host refuses more, so the extension sends no more.
const maxFiles = 10000;
const maxUrlLength = 8192;
const maxTitleLength = 1000;
const maxCookies = 1000;

function isWebUrl(text, schemes) {
    try {
        return schemes.includes(new URL(text).protocol) && text.length <= maxUrlLength;
    } catch {
        return false;
    }
}

// The message the host reads: files of http, https or ftp, the page (http or https) as referer.
function messageOf(page) {
    const files = (page.files || [])
        .filter((file) => isWebUrl(file.url, ["http:", "https:", "ftp:"]))
        .slice(0, maxFiles);
    const message = {files};
    if (isWebUrl(page.pageUrl, ["http:", "https:"])) {
        message.pageUrl = page.pageUrl;
        message.referer = page.pageUrl;
    }
    if (page.title)
        message.title = String(page.title).slice(0, maxTitleLength);
    return message;
}

// What the host takes of a cookie; it refuses the whole message for one it does not.
function acceptable(cookie) {
    const plain = (text, max) => text.length <= max && !/[\x00-\x1f\x7f]/.test(text);
    return /^\.?[a-z0-9-]+(\.[a-z0-9-]+)*$/i.test(cookie.domain) && cookie.path.startsWith("/")
           && plain(cookie.path, 1024) && cookie.name !== "" && plain(cookie.name, 4096) && plain(cookie.value, 4096);
}

// The cookies the browser would send to the files' hosts, when the user allowed it (an option,
// off by default). Only cookies of a file's host or a domain above it: the host refuses others.
async function cookiesFor(files) {
    const {sendCookies} = await api.storage.local.get({sendCookies: false});
    if (!sendCookies || !api.cookies)
        return [];
    const hosts = [...new Set(files.map((file) => new URL(file.url).hostname))];
    const found = new Map();
    for (const host of hosts) {
        for (const cookie of await api.cookies.getAll({domain: host})) {
            const domain = cookie.domain.replace(/^\./, "");
            if (host !== domain && !host.endsWith("." + domain) || !acceptable(cookie))
                continue;
            const entry = {domain: cookie.domain, hostOnly: cookie.hostOnly, path: cookie.path, secure: cookie.secure,
                           httpOnly: cookie.httpOnly, name: cookie.name, value: cookie.value};
            if (cookie.expirationDate !== undefined)
                entry.expirationDate = Math.floor(cookie.expirationDate);
            found.set([cookie.domain, cookie.path, cookie.name].join("\t"), entry);
        }
    }
    return [...found.values()].slice(0, maxCookies);
}

async function send(page) {
    const message = messageOf(page);
    if (message.files.length === 0)
        return;
    const cookies = await cookiesFor(message.files);
    if (cookies.length > 0)
        message.cookies = cookies;
    try {
        const answer = await api.runtime.sendNativeMessage(hostName, message);
        if (answer?.status !== "ok")
            console.warn("Trovex did not take the files:", answer?.reason ?? answer);
    } catch (error) {
        console.warn("Trovex could not be reached (is it registered? trovex --register-browser):", error);
    }
}

async function runInPage(tab, frameId, func) {
    const target = frameId ? {tabId: tab.id, frameIds: [frameId]} : {tabId: tab.id};
    const [result] = await api.scripting.executeScript({target, func});
    return result?.result;
}

async function downloadImages(tab, frameId) {
    await send(await runInPage(tab, frameId, collectPageImages));
}

async function downloadLink(info, tab) {
    if (info.selectionText && !info.linkUrl) {
        await send(await runInPage(tab, info.frameId, collectSelectedLinks));
        return;
    }
    const url = info.linkUrl || info.srcUrl || info.pageUrl;
    await send({pageUrl: tab.url, title: tab.title, files: [{url}]});
}

api.runtime.onInstalled.addListener(() => {
    api.contextMenus.removeAll(() => {
        const contexts = ["page", "link", "image", "selection"];
        api.contextMenus.create({id: "download-images", title: api.i18n.getMessage("downloadImages"), contexts});
        api.contextMenus.create({id: "download-link", title: api.i18n.getMessage("downloadLink"), contexts});
    });
});

api.contextMenus.onClicked.addListener((info, tab) => {
    if (info.menuItemId === "download-images")
        downloadImages(tab, info.frameId);
    else if (info.menuItemId === "download-link")
        downloadLink(info, tab);
});

api.commands.onCommand.addListener(async (command, tab) => {
    if (command !== "download-images")
        return;
    const [active] = tab ? [tab] : await api.tabs.query({active: true, currentWindow: true});
    if (active)
        downloadImages(active);
});
