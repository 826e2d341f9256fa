"""What a replay file holds so far, read as the game writes it: the frames up to its last
checksum, every input recorded, and whether it has ended. A file still being written holds
what came before its last whole checksum."""
import collections

Input = collections.namedtuple("Input", "frame ask side direction source")


def _varint(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


class Recorded:
    def __init__(self, path):
        self.frames, self.inputs, self.ended = 0, [], False
        try:
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return
        if len(data) < 11:
            return
        at = 11 + data[10] + 4  # the magic, format, rules, version and seed
        frame = 0
        try:
            while at < len(data):
                tag = data[at]
                if tag == ord("E"):
                    self.ended = True
                    return
                before, at = _varint(data, at + 1)
                frame += before
                if tag == ord("S"):
                    if at + 4 > len(data):
                        return
                    at += 4
                    self.frames = frame
                    continue
                inputs = []
                for _ in range(tag - 0x80):
                    packed = data[at]
                    source, at = _varint(data, at + 1)
                    inputs.append(Input(frame, packed >> 2, (packed >> 1) & 1, packed & 1, source))
                frame += 1
                self.inputs += inputs
        except IndexError:
            return  # a write not yet whole
