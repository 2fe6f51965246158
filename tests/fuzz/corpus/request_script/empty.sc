Файл скрипта Dornak
0
