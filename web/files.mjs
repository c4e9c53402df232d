// web/files.json, the one list of the browser build's files, for node:
// the server, the browser tests and measure.mjs.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { levelFiles, readCollection } from './collection.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const manifest = JSON.parse(readFileSync(path.join(here, 'files.json'), 'utf8'));

export const PAGE = manifest.page;
// What the game page needs to start, in the order the manifest lists it.
export const GAME_FILES = [...manifest.game.built, ...manifest.game.copied];
// What the workshop adds (built apart from the game).
export const WORKSHOP_FILES = [...manifest.workshop.built, ...manifest.workshop.copied];
// The gallery's page and the collection of levels: its manifest and each
// level's files, as the build names them.
const { levels } = readCollection(new Uint8Array(readFileSync(path.join(here, '..', 'levels', 'levels.txt'))));
export const COLLECTION_FILES = [manifest.gallery.collection, ...levels.flatMap((level) => Object.values(levelFiles(level.name)))];
export const GALLERY_FILES = [...manifest.gallery.copied, ...COLLECTION_FILES];
// Every file that is served: the game's, the workshop's, the gallery's and the
// service worker.
export const ALL_FILES = [...GAME_FILES, ...WORKSHOP_FILES, ...GALLERY_FILES, manifest.worker];
