// The hidden manager page: the relay connection, the request table and the snapshot.
export { startManager } from './start';
export type { ManagerEnv } from './env';
export type { Manager } from './state';
