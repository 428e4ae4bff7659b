// One line of care about the partner's weather, and the user's own city sharing. The city is
// picked by hand: no location is read and no distance shown.
import { useEffect, useState } from 'preact/hooks';
import { pageTimers, type Timers } from '../characters/timers';
import type { SectionProps } from '../panel/section-props';
import type { Snapshot } from '../relay/snapshot';
import { useResetOn } from '../common/reset-on';
import { cities } from './cities';
import { weatherWhisper, whisperExpiresAt } from './weather';
import { WEATHER_FALLBACK, placeSetFor, storedChoice, storedKey, unlistedCityLabel, unlistedStoredCity } from './choice';
import './weather.css';

/** The snapshot parts the box reads; the room panel renders it again only when one changes. */
export const weatherReads = ['place', 'peerPlace', 'connected'] as const satisfies ReadonlyArray<keyof Snapshot>;

export interface WeatherBoxProps extends Omit<SectionProps, 'snapshot'> {
  snapshot: Pick<Snapshot, (typeof weatherReads)[number]>;
  /** The clock that ages the partner's reading; the machine's by default. */
  now?: () => number;
  timers?: Timers;
}

// setTimeout fires at once for longer delays; a reading from a clock far ahead re-arms instead.
const LONGEST_TIMEOUT_MS = 2 ** 31 - 1;

export function WeatherBox({ snapshot, send, now = Date.now, timers = pageTimers }: WeatherBoxProps) {
  const place = snapshot.place;
  const [choice, setChoice] = useResetOn(storedKey(place), () => storedChoice(place));
  const whisper = weatherWhisper(snapshot.peerPlace, now()) || WEATHER_FALLBACK;
  // The panel renders only on changes, so a reading that grows too old while nothing else
  // happens needs its own render to leave the line.
  const expiresAt = whisperExpiresAt(snapshot.peerPlace);
  const [checks, checkAgain] = useState(0);
  useEffect(() => {
    if (expiresAt === null) return;
    const left = expiresAt - now();
    if (left < 0) return;
    const handle = timers.setTimeout(() => checkAgain((n) => n + 1), Math.min(left + 1, LONGEST_TIMEOUT_MS));
    return () => timers.clearTimeout(handle);
  }, [expiresAt, checks]);
  const unlisted = unlistedStoredCity(place);

  return (
    <div class="weather-whisper">
      <p class="weather-line">☁ {whisper}</p>
      <details>
        <summary>让小家伙知道我的城市天气</summary>
        <p class="muted">手动选择城市，自愿分享；不读取定位，不展示距离。</p>
        <label class="weather-city">
          我的城市
          <select value={choice.city} onChange={(e) => setChoice({ ...choice, city: e.currentTarget.value })}>
            <option value="">不分享</option>
            {unlisted !== null && <option value={unlisted}>{unlistedCityLabel(unlisted)}</option>}
            {cities.map((city) => (
              <option key={city.id} value={city.id}>
                {city.name}
              </option>
            ))}
          </select>
        </label>
        <label class="weather-share">
          <input
            type="checkbox"
            checked={choice.share}
            disabled={choice.city === ''}
            onChange={(e) => setChoice({ ...choice, share: e.currentTarget.checked })}
          />
          允许向TA分享城市天气
        </label>
        <button type="button" disabled={!snapshot.connected} onClick={() => send(placeSetFor(choice))}>
          保存天气分享
        </button>
        {place?.weatherStatus === 'unavailable' && <p class="muted">天气暂时未更新，可稍后再试。</p>}
      </details>
    </div>
  );
}
