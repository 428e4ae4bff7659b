// What other views use from the characters and the shared-pet sprites.
export { Character, type CharacterProps } from './Character';
export { cloudLook, accentColor, type CloudLook, type CloudPart } from './cloud';
export { coolCatFrame, coolCatCell, type Cell } from './cool-cat';
export { PetTheatre, theatreFrame, isStaged, PHASE_TIMES, type PetTheatreProps } from './PetTheatre';
export { MailScene, mailCaption, mailSceneRemaining, MAIL_SCENE_MS, type MailMode, type MailSceneProps } from './MailScene';
export { CharacterGallery, DesignView, type CharacterGalleryProps } from './CharacterGallery';
export { AnimalSprite, SPRITE_TICK_MS, type AnimalSpriteProps } from './AnimalSprite';
export { AnimalPreview, AnimalsView } from './AnimalsView';
export { PET_POSES, carePlayback, petCell, poseInfo, spriteFrame, type PetPose, type Playback } from './pet-sprites';
export type { CharacterOwner, GalleryProfile, MailEvent, PetCare, SpritePet } from './inputs';
export { pageClock, pageTimers, type Clock, type Timers } from './timers';
