// The pair's shared pet: adoption, one care of each kind per user and day,
// growth with its unlocks, and a photo album.
import { randomUUID } from 'node:crypto';
import { bool, careKinds, decorations, oneOf, refuse, trimmed } from './checks.mjs';

export const PHOTO_EXPERIENCE = 5;
const DECORATION_EXPERIENCE = { none: 0, collar: 10, scarf: 20 };
const ALBUM_SIZE = 12;
/** The relay counts its days in UTC+8. */
export const DAY_OFFSET_MS = 8 * 60 * 60_000;

export const relayDay = (at) => new Date(at + DAY_OFFSET_MS).toISOString().slice(0, 10);

const gone = () => refuse('ROOM_INVALID');

/** The pet as one partner sees it: photos list that partner's profile first. */
export function petView(pet, self, today) {
  const care = pet.care.day === today ? pet.care.by : {};
  const view = { kind: pet.kind, name: pet.name, decoration: pet.decoration, experience: pet.experience, accepted: pet.accepted, creator: pet.creator, care, day: today };
  if (pet.last) view.last = pet.last;
  if (pet.photos.length > 0) {
    view.photos = pet.photos.map(({ profiles, ...photo }) => ({
      ...photo,
      profiles: [profiles[self], Object.entries(profiles).find(([id]) => id !== self)?.[1]].filter(Boolean),
    }));
  }
  return view;
}

export function petOps(ctx) {
  const acceptedPet = (pair) => (pair.room.pet?.accepted ? pair.room.pet : gone());
  return {
    'pet.adopt': {
      fields: { kind: oneOf(['cat', 'dog']), name: trimmed(1, 16) },
      run(u, m, pair) {
        if (pair.room.pet) gone();
        pair.room.pet = { kind: m.kind, name: m.name, decoration: 'none', experience: 0, accepted: false, creator: u.id, care: { day: '', by: {} }, photos: [] };
      },
    },
    'pet.respond': {
      fields: { accept: bool },
      run(u, m, pair) {
        const pet = pair.room.pet;
        if (!pet || pet.accepted) gone();
        // The proposer may withdraw, but only the partner can accept.
        if (m.accept && pet.creator === u.id) gone();
        if (m.accept) pet.accepted = true;
        else pair.room.pet = null;
      },
    },
    'pet.care': {
      fields: { kind: oneOf(careKinds) },
      run(u, m, pair) {
        const pet = acceptedPet(pair);
        const today = ctx.today();
        if (pet.care.day !== today) pet.care = { day: today, by: {} };
        const mine = (pet.care.by[u.id] ??= []);
        if (mine.includes(m.kind)) refuse('PET_ALREADY_CARED');
        mine.push(m.kind);
        pet.experience += 1;
        pet.last = { kind: m.kind, at: ctx.now() };
      },
    },
    'pet.decorate': {
      fields: { decoration: oneOf(decorations) },
      run(u, m, pair) {
        const pet = acceptedPet(pair);
        if (pet.experience < DECORATION_EXPERIENCE[m.decoration]) gone();
        pet.decoration = m.decoration;
      },
    },
    'pet.photo': {
      fields: {},
      run(u, m, pair, peer) {
        const pet = acceptedPet(pair);
        const today = ctx.today();
        if (pet.experience < PHOTO_EXPERIENCE || pet.photos.some((p) => relayDay(p.at) === today)) gone();
        const photo = { id: randomUUID(), at: ctx.now(), name: pet.name, kind: pet.kind, decoration: pet.decoration, profiles: { [u.id]: u.profile, [peer.id]: peer.profile } };
        pet.photos = [...pet.photos, photo].slice(-ALBUM_SIZE);
      },
    },
  };
}
