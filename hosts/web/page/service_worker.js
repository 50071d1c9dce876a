// The page's service worker: keeps the page and every file it loads, so that the game plays
// without the network once the page has been opened. The files whose names carry their
// contents' hash come from what is kept; the page itself (and what names the files) from the
// network when it answers, else as kept. The build writes this build's name and its files in.
'use strict';
const Version = PAGE_VERSION;
const Files = PAGE_FILES;
const CacheName = 'zanbrel-' + Version;
const Versioned = /\.[0-9a-f]{12}\.[a-z]+$/;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CacheName).then((cache) => cache.addAll(Files)));
});

// This build's files replace the earlier builds' once no tab runs those.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('zanbrel-') && name != CacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method != 'GET' || url.origin != location.origin) return;
  const kept = () => caches.match(request, {ignoreSearch: true, cacheName: CacheName});
  if (Versioned.test(url.pathname)) {
    event.respondWith(kept().then((response) => response || fetch(request)));
    return;
  }
  event.respondWith(fetch(request).then((response) => {
    if (response.ok && request.mode == 'navigate') {
      const copy = response.clone();
      caches.open(CacheName).then((cache) => cache.put('./', copy));
    }
    return response;
  }, () => caches.match(request.mode == 'navigate' ? './' : request, {ignoreSearch: true, cacheName: CacheName})
    .then((response) => response || Response.error())));
});
