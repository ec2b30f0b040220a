// What the extension reads from a page. Each function runs inside the page
// (scripting.executeScript), so it is self-contained and returns plain data.

// The images the rendered document holds, each once, with pixel sizes where the browser
// knows them: img (currentSrc and the largest srcset candidate), picture sources, CSS
// background images, video posters, and links to image files.
function collectPageImages() {
    const maxFiles = 10000;
    const maxPixels = 100000;
    const imageFile = /\.(avif|bmp|gif|heic|ico|jfif|jpe?g|jxl|png|svg|tiff?|webp)$/i;
    const found = new Map();
    const pixels = (value) => Math.min(maxPixels, Math.max(0, Math.round(Number(value) || 0)));
    const add = (text, width, height) => {
        if (!text || found.size >= maxFiles)
            return;
        let url;
        try {
            url = new URL(text, document.baseURI);
        } catch {
            return;
        }
        if (!["http:", "https:", "ftp:"].includes(url.protocol))
            return;
        url.hash = "";
        const entry = found.get(url.href);
        if (!entry)
            found.set(url.href, {url: url.href, width: pixels(width), height: pixels(height)});
        else if (!entry.width && width)
            Object.assign(entry, {width: pixels(width), height: pixels(height)});
    };
    // "a.jpg 480w, b.jpg 1080w" or "a.jpg 1x, b.jpg 2x": the candidate of the largest descriptor.
    const largestCandidate = (srcset) => {
        let best = null;
        let bestSize = -1;
        for (const candidate of (srcset || "").split(/,\s+/)) {
            const [url, descriptor = "1x"] = candidate.trim().split(/\s+/);
            const size = parseFloat(descriptor) || 0;
            if (url && size > bestSize) {
                best = url;
                bestSize = size;
            }
        }
        return best;
    };
    for (const img of document.images) {
        add(img.currentSrc || img.src, img.naturalWidth, img.naturalHeight);
        add(largestCandidate(img.srcset));
    }
    for (const source of document.querySelectorAll("picture source[srcset]"))
        add(largestCandidate(source.srcset));
    for (const video of document.querySelectorAll("video[poster]"))
        add(video.poster, video.videoWidth, video.videoHeight);
    for (const element of document.querySelectorAll("*")) {
        const background = getComputedStyle(element).backgroundImage;
        if (!background || background === "none")
            continue;
        for (const match of background.matchAll(/url\(\s*(["']?)(.*?)\1\s*\)/g))
            add(match[2]);
    }
    for (const link of document.links) {
        try {
            if (imageFile.test(new URL(link.href).pathname))
                add(link.href);
        } catch {
            continue;
        }
    }
    return {pageUrl: location.href, title: document.title, files: [...found.values()]};
}

// The links inside the current selection (and the link the selection lies in).
function collectSelectedLinks() {
    const selection = getSelection();
    const links = new Set();
    for (let i = 0; i < selection.rangeCount; ++i) {
        const range = selection.getRangeAt(i);
        const container = range.commonAncestorContainer;
        const root = container.nodeType === Node.ELEMENT_NODE ? container : container.parentElement;
        if (!root)
            continue;
        const around = root.closest("a[href]");
        if (around)
            links.add(around.href);
        for (const link of root.querySelectorAll("a[href]")) {
            if (range.intersectsNode(link))
                links.add(link.href);
        }
    }
    return {pageUrl: location.href, title: document.title, files: [...links].map((url) => ({url}))};
}
