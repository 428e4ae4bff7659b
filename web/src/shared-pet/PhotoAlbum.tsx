// The album of photos with both partners' characters beside the pet; looking sends nothing.
import { AnimalSprite, Character } from '../characters';
import type { Profile } from '../relay/records';
import type { PetPhoto, SharedPet } from '../relay/room-records';
import { findPhoto, shortTimeText } from './rules';

export interface PhotoAlbumProps {
  pet: SharedPet;
  selected: string | null;
  onSelect: (id: string) => void;
  /** Stand in for a photo that does not carry the characters as they were. */
  profile: Profile | undefined;
  peerProfile: Profile | undefined;
}

export function PhotoAlbum({ pet, selected, onSelect, profile, peerProfile }: PhotoAlbumProps) {
  const photos = pet.photos ?? [];
  const shown = findPhoto(pet, selected);
  return (
    <>
      {photos.length > 0 && (
        <>
          <h3 class="pet-album-title">我们的合照册 · 最多12张</h3>
          <div class="row pet-album">
            {photos.map((photo) => (
              <button type="button" key={photo.id} aria-pressed={photo.id === selected} onClick={() => onSelect(photo.id)}>
                {shortTimeText(photo.at)}
              </button>
            ))}
          </div>
        </>
      )}
      {shown && <PhotoFrame photo={shown} profile={profile} peerProfile={peerProfile} />}
    </>
  );
}

function PhotoFrame({ photo, profile, peerProfile }: { photo: PetPhoto; profile?: Profile; peerProfile?: Profile }) {
  const [mine, theirs] = photo.profiles ?? [];
  return (
    <div class="house-photo">
      <Character profile={mine ?? profile} />
      <AnimalSprite pet={{ kind: photo.kind, name: photo.name, decoration: photo.decoration }} animate={false} />
      <Character profile={theirs ?? peerProfile} />
      <p>
        <bdi>{photo.name}</bdi> · {shortTimeText(photo.at)}
      </p>
    </div>
  );
}
