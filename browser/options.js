// The one option: whether the cookies of the files' hosts go with them. Turning it on asks the
// browser for the cookie permission; turning it off gives the permission back.
const api = globalThis.browser ?? chrome;
const cookiePermission = {permissions: ["cookies"], origins: ["<all_urls>"]};

for (const element of document.querySelectorAll("[data-text]"))
    element.textContent = api.i18n.getMessage(element.dataset.text);

const box = document.getElementById("send-cookies");
api.storage.local.get({sendCookies: false}).then(({sendCookies}) => {
    box.checked = sendCookies;
});
box.addEventListener("change", async () => {
    if (box.checked)
        box.checked = await api.permissions.request(cookiePermission);
    else
        await api.permissions.remove(cookiePermission);
    await api.storage.local.set({sendCookies: box.checked});
});
