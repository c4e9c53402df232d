// What the tests that run in every engine share (engines-*.test.mjs): one
// server and one browser of each engine a test file asks for, and the
// page-side records they read: the files a page hands over for download,
// and whether a copy to the clipboard was asked for while the click that
// asked was still being handled.
import { after, before, describe } from 'node:test';

import { ALL_FILES } from '../files.mjs';
import { pageUrl, startServer } from '../serve-http.mjs';
import { enginesWanted, openEngine } from './engines.mjs';
import { BUILD, needBuilt } from './pages.mjs';

// Runs body(pages) as a describe block for each engine wanted; pages has
// the engine's name, and { base, engine } from before its tests on, and newServer() for a test
// that needs a server of its own (it closes with the block).
export function inEveryEngine(title, body) {
  for (const name of enginesWanted()) {
    describe(`${title} (${name})`, () => {
      const pages = { name };
      const servers = [];
      pages.newServer = async () => {
        const server = await startServer(BUILD);
        servers.push(server);
        return {
          base: pageUrl(server),
          close: () => new Promise((resolve) => {
            server.close(resolve);
            server.closeAllConnections();
          }),
        };
      };
      before(async () => {
        await needBuilt(ALL_FILES);
        const server = await startServer(BUILD);
        servers.push(server);
        pages.base = pageUrl(server);
        pages.engine = await openEngine(name);
      });
      after(async () => {
        await pages.engine?.close();
        for (const server of servers) {
          server.closeAllConnections?.();
          server.close();
        }
      });
      body(pages);
    });
  }
}

// In the page: from now on, the bytes of every file it hands over for
// download (window.handedOver, { name, bytes }) instead of the download
// (whose bar in WebKit's MiniBrowser moves the page), and each clipboard write
// (window.copies, { name, inClick }): inClick is true when the write was
// asked for while a click's handlers ran, before any await of theirs.
export function recordHandingOver() {
  window.handedOver = [];
  window.copies = [];
  let inClick = false;
  addEventListener('click', (event) => {
    inClick = true;
    const a = event.target.closest?.('a[download]');
    if (a) {
      event.preventDefault();
      fetch(a.href).then((r) => r.arrayBuffer())
        .then((b) => window.handedOver.push({ name: a.download, bytes: Array.from(new Uint8Array(b)) }));
    }
  }, true);
  addEventListener('click', () => {
    inClick = false;
  });
  for (const name of ['writeText', 'write']) {
    const original = navigator.clipboard[name].bind(navigator.clipboard);
    navigator.clipboard[name] = (...args) => {
      window.copies.push({ name, inClick });
      return original(...args);
    };
  }
}

// Lets the page use the clipboard as a player's browser does: headless
// Chromium asks for a permission no one can give; the others need nothing.
export async function allowClipboard(page) {
  if (page.engine === 'chromium') {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
  }
}

// The clipboard's text where the engine lets a test read it (Chromium once
// allowed, Firefox with its testing preference); null in WebKit, whose
// paste needs a player's own gesture.
export function clipboardText(page) {
  return page.engine === 'webkit' ? null : page.evaluate(() => navigator.clipboard.readText());
}
