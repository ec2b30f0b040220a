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

async function send(page) {
    const message = messageOf(page);
    if (message.files.length === 0)
        return;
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
