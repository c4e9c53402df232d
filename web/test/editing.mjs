// What the workshop's session tests share (editor-*.test.mjs): one Chromium
// profile of its own with downloads and the clipboard allowed, its one page
// watched for errors, the shipped level, levels written in the shipped
// layout, strokes on the grid, and the desktop tool carblast-check, which
// make test-web builds first so that the checks that use it always run.
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { deflateRawSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { pageUrl, startServer } from '../serve-http.mjs';
import { BUILD, gridPoint, needBuilt, watch } from './pages.mjs';
import { CHROMIUM, CHROMIUM_ARGS, MAP_H as H, MAP_W as W, snapshot } from './play.mjs';
import { ROOT } from './vectors.mjs';

export const CHECK = path.join(ROOT, 'build', 'dev', 'carblast-check');

// The level's text in the shipped layout: 60 lines of 80 numbers.
export function levelText(cells) {
  const rows = [];
  for (let y = 0; y < H; ++y) {
    rows.push(cells.slice(y * W, y * W + W).join(','));
  }
  return rows.join('\n') + '\n';
}

export const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

// The game page's link to the level of that text.
export const linkOf = (base, text) =>
  `${base}carblast.html#level=${base64url(deflateRawSync(Buffer.from(text), { level: 9 }))}`;

// The server, the profile and its page: { base, context, page, problems,
// folder (the profile's, where the tests write their files too), shipped
// (the shipped level's cells), close() }.
export async function startSession() {
  await needBuilt();
  await stat(CHECK).catch(() => {
    throw new Error(`${CHECK} is missing: build it with "make test-web"`);
  });
  const shipped = (await readFile(path.join(ROOT, 'dat', 'map', 'lev1.dat'), 'utf8')).trimEnd().split(/[\n,]/).map(Number);
  const server = await startServer(BUILD);
  const base = pageUrl(server);
  const folder = await mkdtemp(path.join(os.tmpdir(), 'carblast-workshop-'));
  const context = await chromium.launchPersistentContext(folder, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1400, height: 1100 },
    acceptDownloads: true,
  });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  const problems = [];
  const page = watch(context.pages()[0] ?? (await context.newPage()), problems);
  const close = async () => {
    await context.close();
    await new Promise((resolve) => server.close(resolve));
    await rm(folder, { recursive: true, force: true });
  };
  return { base, context, page, problems, folder, shipped, close };
}

// The session of the test file that calls this at its top: started before
// its tests, closed after them; its fields are there from then on.
export function sessionOfFile() {
  const session = {};
  before(async () => {
    Object.assign(session, await startSession());
  });
  after(async () => {
    await session.close?.();
  });
  return session;
}

// A stroke of the mouse from grid cell from to cell to, with the tool chosen.
export async function drag(page, from, to) {
  const a = await gridPoint(page, ...from);
  const b = await gridPoint(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 3 });
  await page.mouse.move(b.x, b.y, { steps: 3 });
  await page.mouse.up();
}

// The game page's picture, one colour a cell, and the colour of cell (x, y).
export const gameCells = async (page) => (await snapshot(page)).cells;
export const colourAt = (cells, x, y) => cells[y * W + x];

export const findingTexts = (page) => page.locator('#findings button').allTextContents();
