// What the weather box remembers of the user's unsaved choice and what a save sends.
import { cityById } from './cities';
import { placeSet } from '../relay/builders';
import type { Place } from '../relay/records';

export interface WeatherChoice {
  /** A city id of the table, or "" for none. */
  city: string;
  share: boolean;
}

/** The choice the stored place stands for, its city kept even when the table lacks it. */
export function storedChoice(place: Place | undefined): WeatherChoice {
  return { city: place?.cityId ?? '', share: place?.weather ?? false };
}

/**
 * A stored city that the table lacks (a newer relay's, say) stays a choice of its own, so that
 * saving the sharing flag does not silently drop the city.
 */
export function unlistedStoredCity(place: Place | undefined): string | null {
  const id = place?.cityId ?? '';
  return id !== '' && !cityById(id) ? id : null;
}

export const unlistedCityLabel = (id: string) => `已保存的城市（${id}）`;

/** The choice starts again from the stored place whenever its city or its sharing flag changes. */
export function storedKey(place: Place | undefined): string {
  return JSON.stringify([place?.cityId ?? null, place?.weather ?? false]);
}

/** Weather is shared only with a city; distance never is. */
export function placeSetFor(choice: WeatherChoice) {
  const city = choice.city === '' ? null : choice.city;
  return placeSet(city, city !== null && choice.share);
}

export const WEATHER_FALLBACK = 'TA分享城市天气后，小家伙会带来一句天气关心。';
