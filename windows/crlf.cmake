# A text file with Windows line ends, for the Notepad of every Windows: cmake -DFROM=... -DTO=...
file(READ ${FROM} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")
