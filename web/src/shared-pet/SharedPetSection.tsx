// The pair's shared pet in the room panel's pet tab: adopt it together, care for it daily,
// dress it up as it grows and keep a small album. The relay applies every rule; this view
// only sends the wish and shows the pet as the next snapshot brings it.
import { useState } from 'preact/hooks';
import { AnimalPreview, AnimalSprite } from '../characters';
import type { Clock, Timers } from '../characters';
import type { PanelDeps } from '../panel/deps';
import type { ControlMessage } from '../control-sender';
import type { PetKind } from '../relay/labels';
import { petAdopt, petRespond } from '../relay/builders';
import type { ReadSnapshot, SnapshotPart } from '../panel/section-memo';
import { AdoptionForm } from './AdoptionForm';
import { CareControls } from './CareControls';
import { PhotoAlbum } from './PhotoAlbum';
import { INITIAL_KIND, INITIAL_NAME } from './rules';
import './shared-pet.css';

/**
 * The snapshot parts the section reads, the pet's among them but not the chat beside it in
 * the room; the room panel renders it again only when one changes.
 */
export const sharedPetReads = [
  'connected',
  'dnd',
  'receive',
  'paired',
  'profile',
  'peerProfile',
  'room.pet',
  'room.self',
] as const satisfies ReadonlyArray<SnapshotPart>;

export interface SharedPetSectionProps {
  snapshot: ReadSnapshot<(typeof sharedPetReads)[number]>;
  send: (message: ControlMessage) => void;
  profileName: string;
  deps: PanelDeps;
  /** The room panel's flag for "nothing can be sent now"; a disconnected snapshot disables as well. */
  disabled?: boolean;
  /** The sprites' clock and interval, for tests. */
  clock?: Clock;
  timers?: Timers;
}

export function SharedPetSection({ snapshot, send, disabled = false, clock, timers }: SharedPetSectionProps) {
  const [name, setName] = useState(INITIAL_NAME);
  const [kind, setKind] = useState<PetKind>(INITIAL_KIND);
  const [selectedPhoto, setSelectedPhoto] = useState<string | null>(null);
  const locked = disabled || !snapshot.connected;
  const room = snapshot.room;
  const pet = room?.pet;
  const self = room?.self ?? '';
  // A pet in do-not-disturb or while gestures are not received stands still.
  const quiet = snapshot.dnd || !snapshot.receive;

  return (
    <section class="house shared-pet">
      <h2>我们一起养大的小家伙</h2>
      <p class="muted">每天每人可喂饭、陪玩、清洁、哄睡各一次。缺席不生病、不死亡、不扣成长。</p>
      {!pet ? (
        <AdoptionForm
          kind={kind}
          name={name}
          onKind={setKind}
          onName={setName}
          locked={locked}
          onAdopt={() => send(petAdopt(kind, name))}
          clock={clock}
          timers={timers}
        />
      ) : (
        <div class="pet-home">
          <AnimalSprite pet={pet} quiet={quiet} clock={clock} timers={timers} />
          <h3 class="pet-title">
            <bdi>{pet.name}</bdi> · 成长 {pet.experience}
          </h3>
          <AnimalPreview pet={pet} clock={clock} timers={timers} />
          {!pet.accepted ? (
            <div class="pet-proposal">
              {pet.creator === self && <p class="muted">等TA一起确认领养。</p>}
              <div class="row">
                {pet.creator !== self && (
                  <button type="button" class="primary" disabled={locked} onClick={() => send(petRespond(true))}>
                    一起养它
                  </button>
                )}
                <button type="button" disabled={locked} onClick={() => send(petRespond(false))}>
                  这次先不养
                </button>
              </div>
            </div>
          ) : (
            <>
              <CareControls pet={pet} self={self} peerId={snapshot.paired?.peerId} locked={locked} send={send} />
              <PhotoAlbum
                pet={pet}
                selected={selectedPhoto}
                onSelect={setSelectedPhoto}
                profile={snapshot.profile}
                peerProfile={snapshot.peerProfile}
              />
            </>
          )}
        </div>
      )}
    </section>
  );
}
