// The pet window's page, and the received-action captions that the inbox shares.
export { PetPage, type PetPageProps } from './PetPage';
export { receivedCaption, receivedCaptions } from './captions';
export { petNative, type PetNative } from './native';
