// The pages' reader of the collection's manifest in node: the golden cases
// the game's reader is held to as well, its bounds, and the manifest that
// ships, read by both readers alike.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { MAX_BYTES, MAX_LEVELS, readCollection } from '../collection.mjs';
import { ROOT } from './vectors.mjs';

// The escaped bytes of a case: \n, \t, \r, \\ and \xHH.
function unescape(text) {
  const bytes = [];
  for (let k = 0; k < text.length; k += 1) {
    if (text[k] !== '\\') {
      bytes.push(...new TextEncoder().encode(text[k]));
    } else if (text[k + 1] === 'x') {
      bytes.push(parseInt(text.slice(k + 2, k + 4), 16));
      k += 3;
    } else {
      bytes.push({ n: 10, t: 9, r: 13 }[text[k + 1]] ?? text.charCodeAt(k + 1));
      k += 1;
    }
  }
  return new Uint8Array(bytes);
}

function outcome(bytes) {
  const { levels, sentence } = readCollection(bytes);
  return sentence ?? ['ok', ...levels.map((level) => level.name)].join(' ');
}

test('the golden cases read as the game reads them', () => {
  const lines = readFileSync(path.join(ROOT, 'tests', 'data', 'level_collection_cases.txt'), 'utf8')
    .split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'));
  assert.ok(lines.length >= 30);
  for (const line of lines) {
    const [what, bytes, result] = line.split('\t');
    assert.equal(outcome(unescape(bytes)), result, what);
  }
});

const encode = (text) => new TextEncoder().encode(text);
const levelLine = (k) => `l${k}\tlevels/l${k}.dat\tLevel ${k}\tcarblast\n`;

test('the manifest is bounded in size and in levels', () => {
  const first = levelLine(0);
  const full = first + '#'.repeat(MAX_BYTES - first.length - 1) + '\n';
  assert.equal(outcome(encode(full)), 'ok l0');
  assert.equal(outcome(encode(`\n${full}`)), 'levels/levels.txt: larger than 64 KiB, far more than a manifest holds');
  const many = Array.from({ length: MAX_LEVELS }, (_, k) => levelLine(k)).join('');
  assert.equal(outcome(encode(many)).slice(0, 8), 'ok l0 l1');
  assert.equal(outcome(encode(many + levelLine(MAX_LEVELS))), 'levels/levels.txt:501: more than 500 levels');
});

// carblast-check levels prints what the game reads: the same levels, lines
// and fields. The dev build's tool is needed (make test-web builds it).
test('the shipped manifest reads the same in the game and on the pages', () => {
  const tool = path.join(ROOT, 'build', 'dev', 'carblast-check');
  const printed = execFileSync(tool, ['levels', '--data', ROOT], { encoding: 'utf8' });
  const { levels, sentence } = readCollection(new Uint8Array(readFileSync(path.join(ROOT, 'levels', 'levels.txt'))));
  assert.equal(sentence, null);
  assert.equal(levels.map((l) => [l.line, l.name, l.file, l.title, l.author].join('\t') + '\n').join(''), printed);
});
