// The character gallery: previews one character in both performances, every care pose,
// every mood and the busy activities. Nothing here is sent to the partner.
import { useState } from 'preact/hooks';
import { Character } from './Character';
import { activityLabels, careActions, moodLabels } from '../relay/labels';
import { defaultProfile } from '../relay/record-rules';
import type { GalleryProfile } from './inputs';
import { PetTheatre } from './PetTheatre';
import type { Timers } from './timers';
import './scenes.css';

const busyActivities = (['focus', 'meeting', 'rest'] as const).map((key) => [key, activityLabels[key]] as const);
const moods = Object.entries(moodLabels);

function galleryDefault(): GalleryProfile {
  const profile = defaultProfile();
  return { ...profile, avatar: profile.avatar ?? 'cloud' };
}

export type CharacterGalleryProps = {
  profile?: GalleryProfile;
  timers?: Timers;
};

export function CharacterGallery({ profile = galleryDefault(), timers }: CharacterGalleryProps) {
  const [preview, setPreview] = useState({ pose: 'idle', restarts: 0 });
  const play = (pose: string) => setPreview((p) => ({ pose, restarts: p.restarts + 1 }));
  const avatar = profile.avatar;

  return (
    <section class="card character-gallery">
      <div class="section-heading">
        <h2>角色小剧场</h2>
        <span>原创 2D 动作预览 · 不发送给对方</span>
      </div>
      <p class="muted">用表情、小道具和动作替你传递关心。云朵保留原有配色；B 猫系使用黑灰穿搭。</p>
      <div class="theatre-preview">
        <PetTheatre key={preview.restarts} pose={preview.pose} profile={profile} timers={timers} />
        <div class="row">
          <button type="button" onClick={() => play('hug')}>
            预览抱抱小演出
          </button>
          <button type="button" onClick={() => play('pat')}>
            预览摸摸头小演出
          </button>
        </div>
      </div>
      <div class="pose-grid care-poses">
        {careActions.map(({ kind, label }) => (
          <figure key={kind}>
            <Character pose={kind} profile={profile} />
            <figcaption>{label}</figcaption>
          </figure>
        ))}
      </div>
      <h2>心情也会写在脸上</h2>
      <div class="pose-grid mood-poses">
        {moods.map(([mood, label]) => (
          <figure key={mood}>
            <Character pose="idle" profile={{ ...galleryDefault(), avatar, mood }} />
            <figcaption>{label}</figcaption>
          </figure>
        ))}
      </div>
      <h2>各忙各的，也在一起</h2>
      <div class="pose-grid activity-poses">
        {busyActivities.map(([activity, label]) => (
          <figure key={activity}>
            <Character pose="idle" profile={{ ...galleryDefault(), avatar, activity, color: 'lavender' }} />
            <figcaption>{label}</figcaption>
          </figure>
        ))}
      </div>
    </section>
  );
}

/** The design view: the gallery for the default profile with the chosen character. */
export function DesignView({ avatar }: { avatar: 'cloud' | 'cool-cat' }) {
  return (
    <main>
      <CharacterGallery profile={{ ...galleryDefault(), avatar }} />
    </main>
  );
}
