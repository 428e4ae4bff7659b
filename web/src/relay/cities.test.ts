import { describe, expect, it } from 'vitest';
import { cities, cityById } from './cities';

describe('city table', () => {
  it('has 62 rows from beijing to auckland with unique ids', () => {
    expect(cities).toHaveLength(62);
    expect(cities[0]).toMatchObject({ id: 'beijing', name: '北京' });
    expect(cities[1]).toMatchObject({ id: 'shanghai', name: '上海' });
    expect(cities[61]).toMatchObject({ id: 'auckland', name: '奥克兰' });
    expect(cities[60]).toMatchObject({ id: 'vancouver', name: '温哥华' });
    expect(new Set(cities.map((c) => c.id)).size).toBe(62);
  });

  it.each(cities.map((c) => [c.id, c] as const))('%s has an id of at most 32 and real coordinates', (_id, c) => {
    expect(c.id.length).toBeLessThanOrEqual(32);
    expect(c.latitude).toBeGreaterThanOrEqual(-90);
    expect(c.latitude).toBeLessThanOrEqual(90);
    expect(c.longitude).toBeGreaterThanOrEqual(-180);
    expect(c.longitude).toBeLessThanOrEqual(180);
  });

  it('puts each city on the right side of the globe', () => {
    expect(cityById('sydney')!.latitude).toBeLessThan(0);
    expect(cityById('newyork')!.longitude).toBeLessThan(0);
    expect(cityById('singapore')!.latitude).toBeCloseTo(1.35, 1);
    expect(cityById('hangzhou')).toMatchObject({ name: '杭州' });
  });

  it.each(['atlantis', 'Beijing', 'constructor', '__proto__', ''])('has no row for %j', (id) => {
    expect(cityById(id)).toBeUndefined();
  });
});
