#!/usr/bin/python3
"""Writes deliver_vectors.tsv: SMS-DELIVER PDUs built by python3-gammu (Debian),
each with the decoding gammu gives back, and status_vectors.tsv: SMS-STATUS-REPORT
PDUs (a published example with an empty service-centre field put in front, and
hand-built ones) with gammu's decoding. Run once by hand with /usr/bin/python3;
the tests only read the committed files and do not need gammu.

Columns: message id, PDU, sender, time stamp, text. Rows that share a message
id are the parts of one concatenated message; their text column is the whole
text gammu joins from them. The sender column is gammu's number without "+"
and, for four digits or more, without a leading 86 (how the program stores
senders). Text escapes: \\n \\r \\t \\\\.
"""
import datetime
import gammu

SMSC = {'Number': '+8613800100500', 'Location': 0}


def deliver(number, entry, when, klass=-1, unicode=False):
    info = {'Class': klass, 'Unicode': unicode, 'Entries': [entry]}
    parts = gammu.EncodeSMS(info)
    pdus = []
    for part in parts:
        part.update({'Type': 'Deliver', 'Number': number, 'SMSC': SMSC, 'DateTime': when,
                     'SMSCDateTime': when, 'Folder': 1, 'Location': 0, 'InboxFolder': 1,
                     'State': 'Read', 'Memory': 'SM', 'Name': '', 'MessageReference': 0,
                     'ReplaceMessage': 0, 'RejectDuplicates': 0, 'ReplyViaSameSMSC': 0,
                     'DeliveryStatus': 0})
        pdus.append(gammu.EncodePDU(part, 'Deliver'))
    decoded = [gammu.DecodePDU(p) for p in pdus]
    linked = gammu.LinkSMS([[d] for d in decoded])
    assert len(linked) == 1, linked
    joined = gammu.DecodeSMS(linked[0])
    text = joined['Entries'][0]['Buffer'] if joined else decoded[0]['Text']
    if isinstance(text, bytes):
        text = text.decode('latin-1')
    # gammu sizes its text by the septet count, so each escape pair leaves a
    # NUL at the end; they are not part of the message.
    text = text.rstrip('\x00')
    return [p.hex().upper() for p in pdus], decoded[0]['Number'], decoded[0]['DateTime'], text


def deliver_8bit(number, data, when):
    sms = {'Type': 'Deliver', 'Number': number, 'SMSC': SMSC, 'DateTime': when,
           'SMSCDateTime': when, 'Folder': 1, 'Location': 0, 'InboxFolder': 1, 'State': 'Read',
           'Memory': 'SM', 'Name': '', 'MessageReference': 0, 'ReplaceMessage': 0,
           'RejectDuplicates': 0, 'ReplyViaSameSMSC': 0, 'DeliveryStatus': 0, 'Class': -1,
           'Coding': '8bit', 'Text': data, 'UDH': {'Type': 'NoUDH', 'Text': b''}}
    pdu = gammu.EncodePDU(sms, 'Deliver')
    decoded = gammu.DecodePDU(pdu)
    return [pdu.hex().upper()], decoded['Number'], decoded['DateTime'], decoded['Text'].decode(
        'latin-1')


# SMS-STATUS-REPORT PDUs. The first is the +CDS example of a public modem
# write-up, which omits the service-centre field; "00" is put in front.
STATUS_PDUS = [
    '00' + '06000B910221815716F2709021510121807090215101718000',
    '0891683108100005F006070D91683119325476F8424030512400234240305124013223',
    '0891683108100005F00607' + '0D91' + '683108108300F0' + '42101200000000' +
    '42101200000500' + '00',
    '0006180581' + '0180F6' + '42211231959500' + '52101000000100' + '46',
]


def stored_sender(number):
    digits = number.lstrip('+')
    if len(digits) >= 4 and digits.startswith('86'):
        digits = digits[2:]
    return digits


def escape(text):
    return (text.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')
            .replace('\t', '\\t'))


def text_entry(text, kind='Text'):
    return {'ID': kind, 'Buffer': text}


CASES = [
    ('gsm7-at', '+8613800138000', text_entry('Hello @ world, 100% @home'),
     datetime.datetime(2024, 3, 5, 14, 7, 9), -1, False),
    ('gsm7-extension', '10086', text_entry('Price $5 \u00a33 \u20ac2 [a]{b}~\\^| end'),
     datetime.datetime(2025, 1, 1, 0, 0, 1), -1, False),
    ('gsm7-160', '+8613512345678',
     text_entry(('@ABCDEFGHIJ' * 15)[:160]), datetime.datetime(2024, 2, 29, 23, 59, 59), -1,
     False),
    ('gsm7-greek', '+447700900123', text_entry('\u0394\u03a6\u0393 \u00e9\u00e8 \u00c7\u00df\nok'),
     datetime.datetime(2031, 12, 31, 23, 59, 58), -1, False),
    ('ucs2', '+8613912345678', text_entry('\u4f60\u597d\uff0c\u4e16\u754c\uff01\U0001F600'),
     datetime.datetime(2024, 6, 1, 8, 30, 0), -1, True),
    ('ucs2-class0', '+8618612345678', text_entry('\u4e00\u4e8c\u4e09 flash'),
     datetime.datetime(2024, 6, 1, 8, 31, 0), 0, True),
    ('gsm7-long', '+8613800138000',
     {'ID': 'ConcatenatedTextLong', 'Buffer': ('Long reply @ part {x} ' * 10)},
     datetime.datetime(2024, 7, 15, 12, 0, 0), -1, False),
    ('ucs2-long16', '+8613700001111',
     {'ID': 'ConcatenatedTextLong16bit', 'Buffer': ('\u957f\u77ed\u4fe1\u6d4b\u8bd5' * 30),
      'Unicode': True},
     datetime.datetime(2024, 7, 15, 12, 1, 0), -1, True),
]


def main():
    rows = ['# id\tpdu\tsender\ttime\ttext (made by make_vectors.py with python3-gammu '
            + gammu.Version()[0] + ')']
    for ident, number, entry, when, klass, unicode in CASES:
        pdus, sender, stamp, text = deliver(number, entry, when, klass, unicode)
        assert stamp == when, (ident, stamp)
        for pdu in pdus:
            rows.append('\t'.join([ident, pdu, stored_sender(sender),
                                   stamp.strftime('%Y-%m-%d %H:%M:%S'), escape(text)]))
    pdus, sender, stamp, text = deliver_8bit('+8613800138000', b'\xe9t\xe9 41\xff',
                                             datetime.datetime(2024, 8, 9, 10, 11, 12))
    rows.append('\t'.join(['8bit', pdus[0], stored_sender(sender),
                           stamp.strftime('%Y-%m-%d %H:%M:%S'), escape(text)]))
    with open('deliver_vectors.tsv', 'w', encoding='utf-8') as out:
        out.write('\n'.join(rows) + '\n')

    rows = ['# pdu\trecipient\tdischarge time\tstatus (gammu ' + gammu.Version()[0] + ')']
    for pdu in STATUS_PDUS:
        decoded = gammu.DecodePDU(bytes.fromhex(pdu))
        assert decoded['Type'] == 'Status_Report', decoded
        rows.append('\t'.join([pdu, stored_sender(decoded['Number']),
                               decoded['SMSCDateTime'].strftime('%Y-%m-%d %H:%M:%S'),
                               '%02X' % decoded['DeliveryStatus']]))
    with open('status_vectors.tsv', 'w', encoding='utf-8') as out:
        out.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
