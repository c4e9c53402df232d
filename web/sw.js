// The page's service worker: keeps the game's files so that it starts with the
// network off after one visit, and so that Play again loads nothing anew.
// Every build writes its own version below (a hash of the files it made), so
// a new build gets a new cache: the browser installs the new worker on the
// next visit, and the old cache is deleted once the new one is complete.
const VERSION = '@CARBLAST_WEB_VERSION@';
const CACHE = `carblast-${VERSION}`;

// What the game needs to start, then what the level workshop and the gallery
// add (missing files are left out, not an error): web/files.json, written in
// here by the build.
const FILES = JSON.parse('@CARBLAST_WEB_FILES@');
const GAME = [...FILES.game.built, ...FILES.game.copied];
// The gallery and the collection of levels (its manifest, and each level's
// file, demo run and picture, as the build named them) are kept as the
// workshop's are: the game starts offline without them.
const COLLECTION = JSON.parse('@CARBLAST_WEB_COLLECTION@');
const EXTRAS = [...FILES.workshop.built, ...FILES.workshop.copied, ...FILES.gallery.copied, ...COLLECTION];
const KNOWN = new Set([...GAME, ...EXTRAS]);
const PAGE = FILES.page;

// Revalidated with the server, never taken from the HTTP cache as it is.
const fresh = (name) => new Request(name, { cache: 'no-cache' });

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(GAME.map(fresh));
    await Promise.all(EXTRAS.map((name) => cache.add(fresh(name)).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('carblast-') && name !== CACHE) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// The game's own files come from the cache, as this build made them. The
// workshop's files are built apart from the game, so they come from the
// network while there is one and from the cache without, as do the
// gallery's and the collection's. Anything else is
// left to the network. The folder itself is the page.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  const scope = new URL(self.registration.scope);
  if (event.request.method !== 'GET' || url.origin !== scope.origin ||
      !url.pathname.startsWith(scope.pathname)) {
    return;
  }
  const name = url.pathname.slice(scope.pathname.length) || PAGE;
  if (!KNOWN.has(name)) {
    return;
  }
  event.respondWith((async () => {
    // A newer worker may have deleted this one's cache while this one still
    // serves an open page: then the network serves it, and nothing is kept.
    if (!(await caches.has(CACHE))) {
      return fetch(event.request);
    }
    const cache = await caches.open(CACHE);
    if (GAME.includes(name)) {
      const kept = await cache.match(name);
      if (kept) {
        return kept;
      }
    }
    try {
      const response = await fetch(event.request);
      if (response.ok) {
        await cache.put(name, response.clone());
      }
      return response;
    } catch (error) {
      const kept = await cache.match(name);
      if (kept) {
        return kept;
      }
      throw error;
    }
  })());
});
