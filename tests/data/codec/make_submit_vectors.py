#!/usr/bin/python3
"""Writes submit7_vectors.tsv: GSM 7-bit SMS-SUBMIT PDUs built by python3-gammu
(Debian) for destination 12345 (sent as +8612345) and concatenation reference
0x28, each checked to decode back to its text in gammu. Run once by hand with
/usr/bin/python3; the tests only read the committed file and do not need gammu.

Columns: case name, text, PDUs joined by ",". A PDU is given from its message
reference on: the service-centre field and the first octet (which differ in
the report-request bit) are left out. Text escapes: \\n \\r \\t \\\\.
"""
import gammu

REFERENCE = 0x28
CASES = [
    ('ascii160', ('The quick brown fox jumps over the lazy dog 0123456789. ' * 3)[:160]),
    ('ascii161', ('The quick brown fox jumps over the lazy dog 0123456789. ' * 3)[:161]),
    ('euro', '\u20ac'),
    ('extension', 'Price {5\u20ac} [a|b] ~^\\ Gr\u00fc\u00dfe aus K\u00f6ln \u0394'),
    ('euro159', 'a' * 158 + '\u20ac'),
    ('euro160', 'a' * 159 + '\u20ac'),
    ('threeparts', ''.join(chr(ord('a') + i % 26) for i in range(400))),
]


def tail(pdu):
    smsc = int(pdu[0:2], 16)
    return pdu[2 + 2 * smsc + 2:]


def escape(text):
    return (text.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')
            .replace('\t', '\\t'))


def vector(text):
    parts = gammu.EncodeSMS({'Class': -1, 'Unicode': False,
                             'Entries': [{'ID': 'ConcatenatedTextLong', 'Buffer': text}]})
    pdus = []
    for part in parts:
        if part['UDH']['Type'] != 'NoUDH':
            part['UDH']['ID8bit'] = REFERENCE
            part['UDH']['Text'] = bytes([5, 0, 3, REFERENCE, part['UDH']['AllParts'],
                                         part['UDH']['PartNumber']])
        part.update({'Number': '+8612345', 'SMSC': {'Number': '', 'Location': 0},
                     'Type': 'Submit'})
        pdus.append(gammu.EncodePDU(part, 'Submit').hex().upper())
    decoded = [gammu.DecodePDU(bytes.fromhex(p), SMSC=True) for p in pdus]
    for d in decoded:
        assert d['Coding'] == 'Default_No_Compression', d
    if len(decoded) == 1:
        back = decoded[0]['Text']
    else:
        back = gammu.DecodeSMS([d for d in decoded])['Entries'][0]['Buffer']
    # gammu sizes its text by the septet count: each escape pair leaves a
    # NUL at the end.
    back = back.rstrip('\x00')
    assert back == text, (text, back)
    return [tail(p) for p in pdus]


with open('submit7_vectors.tsv', 'w', encoding='utf-8') as out:
    out.write('# made by make_submit_vectors.py with python3-gammu; do not edit\n')
    for name, text in CASES:
        out.write('\t'.join([name, escape(text), ','.join(vector(text))]) + '\n')
