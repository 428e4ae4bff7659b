// What the shared-pet section decides from the pet record alone: unlocks, today's photo,
// who cared for it today, and the texts built from times.
import type { PetCareKind, PetDecoration, PetKind } from '../relay/labels';
import type { PetPhoto, SharedPet } from '../relay/room-records';

/** Growth needed for a photo a day. */
export const PHOTO_EXPERIENCE = 5;

/** Growth each decoration needs. */
export const DECORATION_EXPERIENCE: Readonly<Record<PetDecoration, number>> = {
  none: 0,
  collar: 10,
  scarf: 20,
};

/** The relay counts its days in UTC+8: a photo belongs to the date of its time eight hours on. */
export const PHOTO_DAY_OFFSET_MS = 28_800_000;

export const NAME_MAX = 16;
export const INITIAL_NAME = '团团';
export const INITIAL_KIND: PetKind = 'cat';

export const kindChoices: ReadonlyArray<{ kind: PetKind; label: string }> = [
  { kind: 'cat', label: '小猫' },
  { kind: 'dog', label: '小狗' },
];

export const careButtons: ReadonlyArray<{ kind: PetCareKind; label: string }> = [
  { kind: 'feed', label: '喂饭' },
  { kind: 'play', label: '陪玩' },
  { kind: 'clean', label: '清洁' },
  { kind: 'sleep', label: '哄睡' },
];

export const decorationButtons: ReadonlyArray<{ decoration: PetDecoration; label: string }> = [
  { decoration: 'none', label: '不戴装饰' },
  { decoration: 'collar', label: '戴项圈' },
  { decoration: 'scarf', label: '戴围巾' },
];

export function kindLabel(kind: string): string {
  return kindChoices.find((c) => c.kind === kind)?.label ?? '小狗';
}

/** A name of blanks only cannot be sent. */
export function adoptable(name: string): boolean {
  return name.trim().length > 0;
}

export function decorationUnlocked(decoration: PetDecoration, experience: number): boolean {
  return experience >= DECORATION_EXPERIENCE[decoration];
}

/** The care kinds one user did today; none when the record has no entry for them. */
export function caresBy(pet: Pick<SharedPet, 'care'>, userId: string | undefined): readonly string[] {
  if (userId === undefined || !Object.hasOwn(pet.care, userId)) return [];
  const list = pet.care[userId];
  return Array.isArray(list) ? list : [];
}

/** The photo's calendar day as the relay counts it; null for a time no date can hold. */
export function photoDay(at: number): string | null {
  const date = new Date(at + PHOTO_DAY_OFFSET_MS);
  return Number.isNaN(date.getTime()) ? null : date.toISOString().slice(0, 10);
}

export function hasPhotoOfToday(pet: Pick<SharedPet, 'day' | 'photos'>): boolean {
  return (pet.photos ?? []).some((photo) => photoDay(photo.at) === pet.day);
}

export function canTakePhoto(pet: Pick<SharedPet, 'day' | 'photos' | 'experience'>): boolean {
  return pet.experience >= PHOTO_EXPERIENCE && !hasPhotoOfToday(pet);
}

export { shortTimeText } from '../room/time';

export function findPhoto(pet: Pick<SharedPet, 'photos'>, id: string | null): PetPhoto | undefined {
  return id === null ? undefined : (pet.photos ?? []).find((photo) => photo.id === id);
}
