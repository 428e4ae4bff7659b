import coolCatSheet from './cool-cat-atlas-v1.png';
import houseCatSheet from './house-cat-atlas-v1.png';
import houseDogSheet from './house-dog-atlas-v1.png';

export const sheetUrls = {
  coolCat: coolCatSheet,
  houseCat: houseCatSheet,
  houseDog: houseDogSheet,
} as const;
