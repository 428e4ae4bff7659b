// The update bar and its controller, for the page boot.
export { UpdateBar, defaultUpdateBarDeps, type UpdateBarDeps } from './UpdateBar';
export { createUpdateController, type UpdateController } from './controller';
export { updateDestinationAllowed, DEFAULT_RELAY_ORIGIN } from './destination';
