// The level workshop's links in Debian's headless Chromium: a level shared
// as a link plays in the game page and comes back to the workshop, the
// desktop tool reads and makes the same links, and refused links give one
// sentence and nothing crashes. Waits in the game count frames.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';

import { CHECK, base64url, colourAt, drag, gameCells, levelText, sessionOfFile } from './editing.mjs';
import { openWorkshop, workshopCells } from './pages.mjs';
import { MAP_H as H, MAP_W as W, untilShown } from './play.mjs';
import { linkVectors } from './vectors.mjs';

// The sentences of refused links, from the golden vectors both codecs' tests read.
const SENTENCES = linkVectors().sentences;

const session = sessionOfFile();

// A filled rectangle of light green painted, shared: the link (on the
// clipboard too) and the cells it holds.
async function shareRectangle(page) {
  await page.click('#palette button:has-text("wall: light green")');
  await page.click('[data-tool="fill-rect"]');
  await drag(page, [30, 20], [40, 25]);
  const made = await workshopCells(page);
  await page.click('#share');
  await page.waitForFunction(() => /copied/.test(document.getElementById('message').textContent));
  const link = await page.locator('#share-link').inputValue();
  assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/carblast\.html#level=[A-Za-z0-9_-]+$/);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link, 'the link is on the clipboard');
  return { link, made };
}

// A link made by carblast-check from a file plays in the page, and "Edit
// this level" carries it to the workshop.
async function linkFromTool(page, made) {
  const { base, folder } = session;
  const file = path.join(folder, 'made.dat');
  await writeFile(file, levelText(made.map((v, k) => (k === 22 * W + 35 ? 14 : v))));
  const fromTool = execFileSync(CHECK, ['link', file, '--base', `${base}carblast.html`], { encoding: 'utf8' }).trim();
  await page.goto(fromTool);
  await untilShown(page, 3);
  assert.deepEqual(colourAt(await gameCells(page), 35, 22), [255, 255, 85], 'a carblast-check link plays');
  assert.equal(await page.locator('#level-back').count(), 0, 'no Back link for a level from elsewhere');
  assert.equal(await page.locator('#make-level').textContent(), 'Edit this level');
  assert.equal(await page.locator('#make-level').getAttribute('href'), `editor.html${new URL(fromTool).hash}`);
}

test('a link round trip: editor, game page, Back, the same cells; carblast-check reads the link', async () => {
  const { page, base, folder, problems } = session;
  await openWorkshop(page, base);
  const { link, made } = await shareRectangle(page);
  const back = path.join(folder, 'from-link.dat');
  execFileSync(CHECK, ['unlink', link, '-o', back]);
  assert.equal(await readFile(back, 'utf8'), levelText(made), 'carblast-check unlink gives the level back');

  await Promise.all([page.waitForURL(link), page.click('#play')]);
  await untilShown(page, 3);
  assert.deepEqual(colourAt(await gameCells(page), 35, 22), [85, 255, 85], 'the game page plays the level');
  await Promise.all([page.waitForURL(/editor\.html/), page.click('#level-back')]);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.deepEqual(await workshopCells(page), made);

  await linkFromTool(page, made);
  assert.deepEqual(problems, []);
});

test('refused links give one sentence and a way to play the shipped level, and nothing crashes', async () => {
  const { page, base, problems } = session;
  const cases = [
    ['bad base64url', `${base}carblast.html#level=abc!def`, SENTENCES.base64],
    ['bad DEFLATE', `${base}carblast.html#level=${base64url(Buffer.from('hello, level'))}`, SENTENCES.deflate],
    ['a 2 MiB inflation', `${base}carblast.html#level=${base64url(deflateRawSync(Buffer.alloc(2 << 20, 49)))}`, SENTENCES.large],
  ];
  for (const [name, url, sentence] of cases) {
    await page.goto('about:blank');
    await page.goto(url);
    await page.waitForSelector('#level-refused', { timeout: 10_000 });
    assert.equal(await page.locator('#level-refused p').textContent(), sentence, name);
    assert.equal(await page.evaluate(() => Module.frames), 0, `${name}: the game did not start`);
    await Promise.all([page.waitForURL(`${base}carblast.html`), page.click('#play-shipped')]);
    await untilShown(page, 2);
    // The workshop refuses the same link with the same sentence and keeps a level.
    await openWorkshop(page, base, url.slice(url.indexOf('#')));
    assert.equal((await page.locator('#message').textContent()).startsWith(sentence), true, name);
    assert.equal((await workshopCells(page)).length, W * H);
  }
  assert.deepEqual(problems, []);
});
