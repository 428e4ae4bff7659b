// For tests: a shared pet both partners have accepted, with no care given yet today.
import type { SharedPet } from '../relay/room-records';

export const pet = (fields: Partial<SharedPet> = {}): SharedPet => ({
  kind: 'cat',
  name: '团团',
  decoration: 'none',
  experience: 0,
  accepted: true,
  creator: 'me',
  care: {},
  day: '2024-03-15',
  ...fields,
});
