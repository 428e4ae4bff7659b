// The sprite pieces the generator cuts from the three sheets: one image per cool-cat frame
// and one strip per pose of each pet. A page decodes only the pieces it draws.
import { PET_POSES, type PetPose } from '../characters/pet-sprites';

const pieces = import.meta.glob<string>('./*-v1-*.png', { eager: true, query: '?url', import: 'default' });

function piece(file: string): string {
  const url = pieces[`./${file}.png`];
  if (url === undefined) throw new Error(`no sprite piece ${file}`);
  return url;
}

export const COOL_CAT_FRAME_COUNT = 16;

/** The cool-cat frames in sheet order, row by row. */
export const coolCatFrameUrls: readonly string[] = Array.from({ length: COOL_CAT_FRAME_COUNT }, (_, n) => piece(`cool-cat-v1-${n}`));

function strips(kind: 'cat' | 'dog'): Readonly<Record<PetPose, string>> {
  return Object.fromEntries(PET_POSES.map(({ pose }) => [pose, piece(`house-${kind}-v1-${pose}`)])) as Record<PetPose, string>;
}

/** Each pet's pose strips: the six frames of a pose side by side, as the sheet's row. */
export const petStripUrls = { cat: strips('cat'), dog: strips('dog') } as const;

// Held for the page's life: a held image stays in WebKit's memory cache, loaded but not
// decoded until it is drawn.
const ahead = new Map<string, HTMLImageElement>();

/**
 * Loads pieces before their first showing, so a new pose or frame draws at once instead
 * of leaving its figure empty while its file loads. Decoding still waits for the drawing.
 */
export function loadAhead(urls: Iterable<string>): void {
  for (const url of urls) {
    if (ahead.has(url)) continue;
    const image = new Image();
    image.src = url;
    ahead.set(url, image);
  }
}

/** The pieces loaded ahead so far. */
export function loadedAhead(): ReadonlySet<string> {
  return new Set(ahead.keys());
}
