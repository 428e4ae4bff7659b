// The narrow shapes of the records that the characters and the shared-pet sprites read.
// The relay records satisfy them structurally; only the fields used here are named.

/** The fields of a profile that decide how its character is drawn. */
export type CharacterOwner = {
  avatar?: string;
  mood?: string;
  activity?: string;
  color?: string;
};

/** A full profile as the gallery builds it (the default profile with a few fields changed). */
export type GalleryProfile = CharacterOwner & {
  avatar: string;
  nickname: string;
  color: string;
  mood: string;
  activity: string;
  expires: number;
  updated: number;
};

/** The last care of a shared pet: its kind and time (ms since the epoch). */
export type PetCare = { kind: string; at: number };

/** What the shared-pet sprite draws: a shared pet, a photo of it or a made-up pet. */
export type SpritePet = {
  kind: string;
  name: string;
  decoration?: string;
  last?: PetCare | null;
};

/** A mail-scene event: the snapshot's `delivery` ({id, at, count}) or `outbound` ({id, kind, at}). */
export type MailEvent = { id: string; at: number; count?: number };

// Mirrors the relay records' default profile.
export const defaultProfile: GalleryProfile = {
  avatar: 'cloud',
  nickname: '小云朵',
  color: 'peach',
  mood: 'normal',
  activity: 'free',
  expires: 0,
  updated: 0,
};

// Mirrors the relay records' mood labels, in table order.
export const moodLabels: ReadonlyArray<readonly [string, string]> = [
  ['normal', '平常'],
  ['happy', '开心'],
  ['sad', '低落'],
  ['tired', '疲惫'],
  ['miss', '想你'],
];

// Mirrors the relay records' care actions (kind and label), in table order.
export const careActionLabels: ReadonlyArray<readonly [string, string]> = [
  ['hug', '抱抱'],
  ['pat', '摸摸头'],
  ['miss', '想你了'],
  ['water', '喝点水'],
  ['poke', '戳戳'],
  ['meal', '好好吃饭'],
  ['rest', '歇一会儿'],
  ['night', '晚安'],
];
