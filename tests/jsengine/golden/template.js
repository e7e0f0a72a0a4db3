`a${x}b${y}`;
tag`p${q}r`;
`plain`;
