// The weather box, hosted by the room panel's pet tab.
export { WeatherBox, weatherReads, type WeatherBoxProps } from './WeatherBox';
export { WEATHER_FALLBACK, placeSetFor, storedChoice, storedKey, type WeatherChoice } from './choice';
