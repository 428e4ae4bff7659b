// The shared-pet section of the room panel's pet tab.
export { SharedPetSection, sharedPetReads, type SharedPetSectionProps } from './SharedPetSection';
export {
  DECORATION_EXPERIENCE,
  PHOTO_EXPERIENCE,
  canTakePhoto,
  hasPhotoOfToday,
  photoDay,
  shortTimeText,
} from './rules';
