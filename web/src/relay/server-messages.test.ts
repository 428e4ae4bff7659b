import { describe, expect, it } from 'vitest';
import { asServerMessage, serverMessageTypes } from './server-messages';

describe('server messages', () => {
  it.each(serverMessageTypes.map((t) => [t]))('takes a %s message as it is', (type) => {
    const message = { type, extra: 1 };
    expect(asServerMessage(message)).toBe(message);
  });

  it.each([
    ['an unknown type', { type: 'room.updated' }],
    ['the greeting the native side keeps', { type: 'auth.challenge', nonce: 'n' }],
    ['a type in other case', { type: 'STATE' }],
    ['a type that is no text', { type: 3 }],
    ['no type', { rid: 'x' }],
    ['an inherited name', { type: 'constructor' }],
    ['null', null],
    ['an array', [{ type: 'state' }]],
    ['a text', 'state'],
  ])('ignores %s', (_name, value) => {
    expect(asServerMessage(value)).toBeNull();
  });
});
