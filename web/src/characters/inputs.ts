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
