// Everything that crosses the relay, for the manager page and the views.
export * from './bounded';
export * from './builders';
export * from './errors';
export * from './fields';
export * from './labels';
export * from './limits';
export * from './operations';
export * from './record-rules';
export * from './records';
export * from './room-records';
export * from './server-messages';
export * from './snapshot';
export * from './subscription';
export * from './text-units';
