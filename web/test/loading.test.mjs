// How the game page comes to the player in Debian's headless Chromium: after
// one visit it starts offline, a new build comes with the next visit, and
// what fails to load is told in a player's words. Waits are on conditions.
import assert from 'node:assert/strict';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { GAME_FILES } from '../files.mjs';
import { pageUrl, startServer } from '../serve-http.mjs';
import { BUILD, LAPTOP, pagesOfFile, untilTrue } from './pages.mjs';
import { untilShown } from './play.mjs';

const pages = pagesOfFile([...GAME_FILES, 'sw.js']);

// A copy of the build that can be changed as a new build would change it,
// served on its own: { url, folder, close }.
async function copyOfBuild() {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'carblast-web-'));
  for (const name of [...GAME_FILES, 'sw.js']) {
    await copyFile(path.join(BUILD, name), path.join(folder, name));
  }
  const server = await startServer(folder);
  return {
    url: pageUrl(server),
    folder,
    close: async () => {
      await new Promise((resolve) => server.close(resolve));
      await rm(folder, { recursive: true, force: true });
    },
  };
}

// What a new build changes: another page and another version in the
// service worker.
async function rebuild(folder) {
  const html = await readFile(path.join(folder, 'carblast.html'), 'utf8');
  await writeFile(path.join(folder, 'carblast.html'), html.replace('<title>carblast</title>', '<title>carblast, rebuilt</title>'));
  const worker = await readFile(path.join(folder, 'sw.js'), 'utf8');
  await writeFile(path.join(folder, 'sw.js'), worker.replace(/const VERSION = '[^']*'/, "const VERSION = 'rebuilt'"));
}

test('after one visit the game starts offline, and a new build comes with the next visit', async () => {
  const copy = await copyOfBuild();
  const context = await pages.browser.newContext({ viewport: LAPTOP });
  try {
    const page = await context.newPage();
    await page.goto(copy.url);
    await untilShown(page, 2);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);

    await rebuild(copy.folder);
    await page.reload();
    // The new worker has installed its cache, taken over and dropped the old one.
    await untilTrue(page, async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return (await caches.keys()).join() === 'carblast-rebuilt' && Boolean(registration?.active) &&
        !registration.installing && !registration.waiting;
    });
    await page.reload();
    assert.equal(await page.title(), 'carblast, rebuilt', 'the visit after a rebuild shows the new build');

    await context.setOffline(true);
    await page.reload();
    await untilShown(page, 5);
    assert.equal(await page.title(), 'carblast, rebuilt');
    assert.equal(await page.evaluate(() => document.getElementById('problem').hidden), true);
  } finally {
    await context.close();
    await copy.close();
  }
});

test('failures are told in a player\'s words', async () => {
  const context = await pages.browser.newContext({ viewport: LAPTOP });
  try {
    const page = await context.newPage();
    await page.route('**/carblast.data', (route) => route.fulfill({ status: 404, body: '' }));
    await page.goto(pages.base);
    await page.waitForSelector('#problem:not([hidden])', { timeout: 10_000 });
    assert.match(await page.innerText('#problem'), /could not be loaded.*reload/);

    const noWasm = await context.newPage();
    await noWasm.addInitScript(() => { delete window.WebAssembly; });
    await noWasm.goto(pages.base);
    await noWasm.waitForSelector('#problem:not([hidden])', { timeout: 10_000 });
    assert.match(await noWasm.innerText('#problem'), /WebAssembly/);

    const noScript = await pages.browser.newContext({ viewport: LAPTOP, javaScriptEnabled: false });
    const off = await noScript.newPage();
    await off.goto(pages.base);
    assert.match(await off.innerText('body'), /needs JavaScript/);
    await noScript.close();
  } finally {
    await context.close();
  }
});
