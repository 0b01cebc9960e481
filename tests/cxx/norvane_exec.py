#!/usr/bin/env python3
"""Runs NORVANE_IMAGE under NORVANE_RUN in place of a native program, for test
scripts that run a program on one input file given last: the root is the
folder above the input's, and the input is named from there.

NORVANE_RUN=... NORVANE_IMAGE=... norvane_exec.py [option]... INPUT
"""
import os, sys

args = sys.argv[1:]
if not args or 'NORVANE_RUN' not in os.environ or 'NORVANE_IMAGE' not in os.environ:
    sys.exit('norvane_exec.py: NORVANE_RUN, NORVANE_IMAGE and an input file are needed')
folder, name = os.path.split(os.path.abspath(args[-1]))
root, sub = os.path.split(folder)
cmd = [os.environ['NORVANE_RUN'], '--root', root, os.environ['NORVANE_IMAGE'], *args[:-1], f'/{sub}/{name}']
os.execv(cmd[0], cmd)
