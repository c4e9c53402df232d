// web/files.json, the one list of the browser build's files, for node:
// the server, the browser tests and measure.mjs.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const manifest = JSON.parse(
  readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'files.json'), 'utf8'),
);

export const PAGE = manifest.page;
// What the game page needs to start, in the order the manifest lists it.
export const GAME_FILES = [...manifest.game.built, ...manifest.game.copied];
// What the workshop adds (built apart from the game).
export const WORKSHOP_FILES = [...manifest.workshop.built, ...manifest.workshop.copied];
// Every file that is served: the game's, the workshop's and the service worker.
export const ALL_FILES = [...GAME_FILES, ...WORKSHOP_FILES, manifest.worker];
